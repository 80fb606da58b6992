#include "digit/M_Degit.h"
