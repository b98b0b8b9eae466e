// Small helpers the windows share to build their widgets.
#pragma once

#include <QAction>
#include <QFont>
#include <QIcon>
#include <QKeySequence>
#include <QString>
#include <QStringList>

namespace brenvik {

// A font of PIXELS pixels. FAMILIES are asked for in order (design names
// first, then the close substitutes Linux installs); none keeps the default.
QFont PixelFont(const QStringList& families, int pixels, bool bold, bool italic = false);

// An action with an object name (tests find it by that name), an optional
// shortcut and an optional icon; menus show captions only, so the icon
// belongs to the tool buttons.
QAction* MakeAction(QObject* parent, const char* name, const QKeySequence& shortcut = {},
                    const QString& icon = {});

// A menu title whose first character is its access key (Alt and that letter
// opens the menu); an ampersand of the text itself stays one.
QString WithAccessKey(const QString& title);

// The sign beside the name of a file whose chain or map broke when it was read.
QIcon DamagedMark();

}  // namespace brenvik
