// Build-time tool: turns one help source (HTML) into a PDF document.
//
//   make_help_pdf SOURCE.html OUTPUT.pdf PICTURE_FOLDER
//
// A style sheet "help.css" next to the source is applied to it. Pictures the
// source names (src="icons/search.svg") are read from PICTURE_FOLDER and drawn
// from their SVG at a high resolution, so they stay sharp in print. Runs on
// Qt's offscreen platform, so it needs no display.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QUrl>
#include <cstdio>

#include "brenvik_version.h"

namespace {

// Pictures are drawn this many times larger than their own size.
constexpr int kPictureScale = 6;

bool ReadText(const QString& path, QString& text) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  text = QString::fromUtf8(file.readAll());
  return true;
}

// A document that draws the SVG pictures it names from one folder. The
// printed copy that QTextDocument::print makes asks its parent, this
// document, for its pictures.
class HelpDocument : public QTextDocument {
 public:
  explicit HelpDocument(const QString& picture_folder) : picture_folder_(picture_folder) {}

 protected:
  QVariant loadResource(int type, const QUrl& name) override {
    if (type != QTextDocument::ImageResource) return QTextDocument::loadResource(type, name);
    const QString path = picture_folder_ + "/" + name.path();
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) {
      std::fprintf(stderr, "make_help_pdf: picture not found: %s\n", qPrintable(path));
      failed_ = true;
      return QVariant();
    }
    QImage image(renderer.defaultSize() * kPictureScale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return image;
  }

 public:
  bool failed() const { return failed_; }

 private:
  QString picture_folder_;
  bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QStringList arguments = application.arguments();
  if (arguments.size() != 4) {
    std::fprintf(stderr, "usage: make_help_pdf SOURCE.html OUTPUT.pdf PICTURE_FOLDER\n");
    return 2;
  }
  const QString source_path = arguments.at(1);
  const QString output_path = arguments.at(2);

  QString html;
  if (!ReadText(source_path, html)) {
    std::fprintf(stderr, "make_help_pdf: cannot read %s\n", qPrintable(source_path));
    return 1;
  }
  // The documents name the program's version where they say @BRENVIK_VERSION@.
  html.replace(QStringLiteral("@BRENVIK_VERSION@"), QStringLiteral(BRENVIK_VERSION));
  QString style;
  ReadText(QFileInfo(source_path).dir().filePath("help.css"), style);

  HelpDocument document(arguments.at(3));
  QFont font;
  font.setFamilies({"DejaVu Sans", "Liberation Sans", "Arial"});
  font.setPointSizeF(10.5);
  document.setDefaultFont(font);
  document.setDefaultStyleSheet(style);
  document.setHtml(html);

  // A PDF left from an earlier run must not pass for a new one.
  QFile::remove(output_path);
  QPdfWriter writer(output_path);
  writer.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
  writer.setCreator("Brenvik");
  writer.setResolution(300);
  // QTextDocument::print keeps a 2 cm margin of its own and numbers the pages.
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
  document.print(&writer);
  if (document.failed()) return 1;

  if (QFileInfo(output_path).size() <= 0) {
    std::fprintf(stderr, "make_help_pdf: nothing written to %s\n", qPrintable(output_path));
    return 1;
  }
  return 0;
}
