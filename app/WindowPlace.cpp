/*
 * Carries the main window's rectangle and the log's word wrap from one run to the next in a small
 * text file of key=value lines. On restoring, the file is read and parsed, the rectangle is
 * checked against the present screens, and the result is set on the form. On saving, the form's
 * state is turned into text and replaces the file. A missing or damaged file leads to default
 * values, not to an error.
 */
#include "app/WindowPlace.h"

#include "app/Form1.h"
#include "app/receivelog/ReceiveLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>

namespace {

constexpr char GeometryKey[] = "geometry";
constexpr char WordWrapKey[] = "word-wrap";
// Sizes beyond any screen are taken for damage, not for a window.
constexpr int LargestSide = 100000;
// The stretch of the top edge that must lie on a screen for the window to be
// dragged back by its title bar.
constexpr int ReachableWidth = 48;
constexpr int ReachableHeight = 24;

// Takes exactly four whole numbers as x, y, width and height: "10,20,800,600" passes, while three
// parts or a width of 0 give nothing. Negative x and y are accepted, since a screen may lie left
// of or above the primary one.
std::optional<QRect> ParseGeometry(const QByteArray &value)
{
    const QList<QByteArray> parts = value.split(',');
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || std::abs(numbers[i]) > LargestSide)
            return std::nullopt;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

}  // namespace

QString WindowPlaceFilePath()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path counts as unset, so the file's place never depends on the working directory.
    const QString config = !configured.isEmpty() && QDir::isAbsolutePath(configured)
                               ? configured
                               : QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/vantrelo/window");
}

WindowPlace ParseWindowPlace(const QByteArray &text)
{
    WindowPlace place;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        const qsizetype equals = line.indexOf('=');
        if (line.startsWith('#') || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        // The last geometry line wins even when malformed, which clears an earlier good one; a bad
        // word-wrap value leaves the earlier setting.
        if (key == GeometryKey)
            place.geometry = ParseGeometry(value);
        else if (key == WordWrapKey && (value == "on" || value == "off"))
            place.wordWrap = value == "on";
    }
    return place;
}

QByteArray WindowPlaceText(const WindowPlace &place)
{
    QByteArray text = "# Vantrelo's window, written when it closes.\n";
    if (const auto &g = place.geometry)
        text += QByteArray(GeometryKey) + '=' + QByteArray::number(g->x()) + ',' + QByteArray::number(g->y())
                + ',' + QByteArray::number(g->width()) + ',' + QByteArray::number(g->height()) + '\n';
    text += QByteArray(WordWrapKey) + '=' + (place.wordWrap ? "on" : "off") + '\n';
    return text;
}

WindowPlace ReadWindowPlace(const QString &path)
{
    constexpr qint64 MostRead = 4096;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Anything past the first 4096 bytes is ignored, which bounds the work on a damaged file.
    return ParseWindowPlace(file.read(MostRead));
}

bool WriteWindowPlace(const QString &path, const WindowPlace &place)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    // QSaveFile replaces the old file only on commit, so a failed write leaves the previous one
    // whole.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(WindowPlaceText(place)) >= 0 && file.commit();
}

bool LiesOnScreens(const QRect &rect, const QList<QRect> &screens)
{
    const int bandHeight = std::min(rect.height(), ReachableHeight);
    const QRect topBand(rect.x(), rect.y(), rect.width(), bandHeight);
    for (const QRect &screen : screens) {
        const QRect common = topBand.intersected(screen);
        // The band's full height must lie on one screen: with a screen starting at y 0, a window
        // at y -1 shows 23 of 24 rows and fails.
        if (common.height() == bandHeight && common.width() >= std::min(rect.width(), ReachableWidth))
            return true;
    }
    return false;
}

QRect PlaceWindow(const std::optional<QRect> &saved, const QRect &first, const QList<QRect> &screens)
{
    if (!saved)
        return first;
    // Each side grows to at least the first size: 500x700 saved against 640x480 gives 640x700.
    const QSize size = saved->size().expandedTo(first.size());
    const QRect there(saved->topLeft(), size);
    return LiesOnScreens(there, screens) ? there : QRect(first.topLeft(), size);
}

void RestoreWindowPlace(Form1 &form)
{
    const WindowPlace place = ReadWindowPlace(WindowPlaceFilePath());
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->geometry());
    // The form must still have its first geometry here, as it serves as minimum size and fallback
    // position.
    form.setGeometry(PlaceWindow(place.geometry, form.geometry(), screens));
    form.Commands().Log()->SetWordWrap(place.wordWrap);
}

void SaveWindowPlace(const Form1 &form)
{
    WindowPlace place;
    // A maximized window saves the rectangle it would return to, not the screen-filling one.
    place.geometry = form.isMaximized() || form.isFullScreen() ? form.normalGeometry() : form.geometry();
    place.wordWrap = form.Commands().Log()->WordWrap();
    // Like the command history, a window file that cannot be written only costs the
    // next start its place.
    WriteWindowPlace(WindowPlaceFilePath(), place);
}
