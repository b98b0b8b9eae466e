// A Qt plugin for looking at a started program from outside, with no change
// to the program: loaded through QT_QPA_GENERIC_PLUGINS=brenvikprobe[:FOLDER],
// it waits until the program has opened its windows, prints each shown
// window (object name and caption) and what the main window lists, saves a
// picture of each (and of the screen) into FOLDER when one is named, and closes the windows,
// which ends the program. The packaging uses it for the pictures of the
// metadata and the package check for the installed window.
#include <QApplication>
#include <QDir>
#include <QGenericPlugin>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

// Long enough for the windows the command line asks for to open (they open
// from zero-delay timers after the first showing).
constexpr int kLookAfterMs = 1500;

void Print(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
  std::fflush(stdout);
}

void LookAndClose(const QString& picture_folder) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    Print(QStringLiteral("window %1: %2").arg(window->objectName(), window->windowTitle()));
    if (const auto* folder = window->findChild<QLabel*>(QStringLiteral("LabelPcDirectory"))) {
      Print(QStringLiteral("folder: %1").arg(folder->text()));
    }
    if (const auto* list = window->findChild<QListWidget*>(QStringLiteral("PcList"))) {
      Print(QStringLiteral("list lines: %1").arg(list->count()));
    }
    if (!picture_folder.isEmpty()) {
      const QString file = QDir(picture_folder).filePath(window->objectName() + ".png");
      if (!window->grab().toImage().save(file)) Print(QStringLiteral("not saved: %1").arg(file));
    }
  }
  // The whole screen as well, where the platform has one to grab (X11).
  if (!picture_folder.isEmpty() && QGuiApplication::primaryScreen() != nullptr) {
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    if (!screen.isNull()) screen.save(QDir(picture_folder).filePath(QStringLiteral("screen.png")));
  }
  QApplication::closeAllWindows();
  QCoreApplication::quit();
}

}  // namespace

class WindowProbe : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "window_probe.json")

 public:
  QObject* create(const QString& key, const QString& arguments) override {
    if (key.compare(QLatin1String("brenvikprobe"), Qt::CaseInsensitive) != 0) return nullptr;
    // The application deletes the plugins' objects itself when it ends.
    auto* probe = new QObject;
    QTimer::singleShot(kLookAfterMs, probe, [arguments] { LookAndClose(arguments); });
    return probe;
  }
};

#include "window_probe.moc"
