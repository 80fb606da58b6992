// Temporary: the real dialogs are being written. Every chooser answers "cancelled" until then.
#include "companion/companion.h"

int32_t Call_dlg100(QWidget*, int16_t, int16_t&, int16_t&, int16_t&) { return 0; }
void Call_dlg110(QWidget*, int32_t, const QString&) {}
int32_t Call_dlg111(QWidget*, DateRecord&) { return 0; }
QString Kx3FileDlg(QWidget*, int32_t, const QByteArray&, const QString&, const QString&) { return {}; }
QString Kx3FolderDlg(QWidget*, const QString&) { return {}; }
int32_t Kx3ChooseColor(QWidget*, int32_t&, int32_t*) { return 0; }
