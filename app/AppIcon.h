#pragma once

#include <QIcon>

// The main window's icon: 32 x 32 and 16 x 16 pictures of 16 colours, and a
// scalable one where the toolkit can draw SVG.
QIcon AppIcon();
