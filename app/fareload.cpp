/*
 * Loads fare data and shows the table's message on refusal; an empty message means success,
 * without a box.
 */
#include "app/fareload.h"

#include "companion/messagebox.h"

bool LoadFareFile(QWidget* owner, DataIo& fares, const QString& path, int startSection) {
    const QString message = fares.loadFareFile(path, startSection);
    if (message.isEmpty()) return true;
    MsgBox(owner, {message, QString(), MsgIcon::None, MsgButtons::Ok, MsgResult::Ok});
    return false;
}
