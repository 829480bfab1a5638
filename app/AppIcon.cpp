#include "app/AppIcon.h"

#include <QImageReader>

// The resources live in the core library; a static library's resources are
// registered only when asked for by name.
static void RegisterAppResources()
{
    Q_INIT_RESOURCE(app);
}

QIcon AppIcon()
{
    RegisterAppResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/vantrelo-16.xpm"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/vantrelo-32.xpm"), QSize(32, 32));
    if (QImageReader::supportedImageFormats().contains("svg"))
        icon.addFile(QStringLiteral(":/icons/vantrelo.svg"));
    return icon;
}
