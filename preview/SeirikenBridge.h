#pragma once
// The four calls through which the options page and the control panel use a ticket plug-in. Each call
// reads the plug-in file afresh, so an edited plug-in shows at the next use. The comment box, the
// company list and the preview image stand for the window handles and the device context.

#include "preview/TicketPlugin.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class QComboBox;
class QImage;
class QPlainTextEdit;

// Fills `info` from the plug-in at `path` and returns 1; returns 0 and leaves `info` as it was when the
// file is not a usable plug-in.
int32_t KX4_GetPlgInfo(const QString& path, PlgInfo& info);

// Writes the plug-in's comment into `box`; leaves it as it was when the file is not a usable plug-in.
void KX4_SetPlgComment(const QString& path, QPlainTextEdit* box);

// Adds the plug-in's company names to `list` (without clearing it first).
void KX4_SetCorpAddList(const QString& path, QComboBox* list);

// Draws the ticket of one boarding into `image`; draws nothing when the file is not a usable plug-in.
void KX4_DrawSeiriken(const QString& path, QImage& image, const QString& stopName, const QString& dateText,
                      const QString& timeText, int32_t route, int16_t ticket, int16_t stopIndex,
                      int16_t company);

// The lines of the options page's list of what a plug-in can print.
QStringList plgInfoLines(const PlgInfo& info);
