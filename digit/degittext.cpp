#include "digit/degittext.h"
