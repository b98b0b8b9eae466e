#include "lang/language_tables.h"

#include <initializer_list>

namespace brenvik {
namespace {

using Row = std::array<std::string, 2>;  // German, English

std::vector<Row> Table(std::initializer_list<Row> rows, std::size_t entries) {
  std::vector<Row> table(rows);
  table.resize(entries);  // entries that are not filled read as empty texts
  return table;
}

// The help files lie in the home folder; the name starts with the separator.
#ifdef _WIN32
#define BRENVIK_SEP "\\"
#else
#define BRENVIK_SEP "/"
#endif

}  // namespace

void Language::INITSPRACHEN() {
  sprachliste_ = {"Deutsch", "English"};

  tables_[static_cast<int>(TextTable::H_MENU)] = Table(
      {
          {"Datei", "File"},
          {"Verzeichnis öffnen", "Open directory"},
          {"Benden", "Quit"},
          {"Ansicht", "View"},
          {"Symbolleiste", "Toolbar"},
          {"Sprache ...", "Language ..."},
          {"Bearbeiten", "Tools"},
          {"Atari-File suchen", "Find Atari file"},
          {"Suchergebnisse anzeigen", "Diplay results"},
          {"Hilfe", "Help"},
          {"Inhalt", "Content"},
          {"Info", "Info"},
      },
      12);
  tables_[static_cast<int>(TextTable::H_HINT)] = Table(
      {
          {"Programm beenden", "Quit program"},
          {"Ein Arbeitsverzeichnis öffnen", "Open a work directory"},
          {"Atari-Files suchen", "Find Atari files"},
          {"Suchergebnisse anzeigen", "Display results"},
      },
      4);
  tables_[static_cast<int>(TextTable::H_MSG)] = Table(
      {
          {"", ""},
          {"", ""},
          {"Arbeitsverzeichnis wurde nicht gefunden", "Work directory not found"},
          {"Programm wirklich beenden?", "Really exit the program?"},
          {"Bitte zuerst ein Verzeichnis öffnen (Strg+V)", "Open a directory first (Ctrl+V)"},
          {"Keine solchen Meldungen mehr während dieser Suche zeigen",
           "Show no more such messages during this search"},
          // The captions of the error and warning boxes of every window.
          {"Fehler", "Error"},
          {"Warnung", "Warning"},
      },
      8);
  tables_[static_cast<int>(TextTable::H_LAB)] = Table(
      {
          {"Suche nach:", "Search for:"},
          {"Funde", "Hits:"},
          {BRENVIK_SEP "BRENVIK_HELP.pdf", BRENVIK_SEP "BRENVIK_HELPen.pdf"},
      },
      3);
  tables_[static_cast<int>(TextTable::T_MENU)] = Table(
      {
          {"Datei", "File"},
          {"Drucken ...", "Print ..."},
          {"Speichern als ...", "Save as ..."},
          {"Schließen", "Close"},
          {"Ansicht", "View"},
          {"Symbolleiste", "Toolbar"},
          {"Bearbeiten", "Edit"},
          {"Schriftart ...", "Font ..."},
          {"Hilfe", "Help"},
          {"Inhalt", "Content"},
      },
      10);
  tables_[static_cast<int>(TextTable::T_HINT)] = Table(
      {
          {"Ergebnisfenster beenden", "Quit result modul"},
          {"Text drucken", "Print text"},
          {"Text auf PC speichern", "Save text to pc"},
          {"Schriftart einstellen", "Set font"},
      },
      4);
  tables_[static_cast<int>(TextTable::T_MSG)] = Table(
      {
          {"Gesucht wurde:      ", "Searched was:       "},
          {"durchsuchte Images: ", "explored images:    "},
          {"Anzahl der Funde:   ", "number of hits:     "},
          {"Nicht durchsucht wurden folgende Disk-Images mit",
           "Not explored was followed disk images with"},
          {"Sparta-Dos bzw. anderen nicht DOS2-kompatiblen Formaten:",
           "Sparta-Dos or other DOS2 incompatible sizes:"},
          {"Seite:", "Page:"},
          {"unbenannt", "unnamed"},
          {"Suchergebnisse", "Search results"},
          {"Basisordner:", "Basic dirctory:"},
          {"Weitere nicht lesbare Images:", "Other not readable images:"},
          {"Der Bericht ergibt %1 Seiten. Alle drucken?",
           "The report takes %1 pages. Print them all?"},
          {"Seite %1 von %2 wird gedruckt ...", "Printing page %1 of %2 ..."},
          {"Seite: %1 von %2", "Page: %1 of %2"},
      },
      13);
  tables_[static_cast<int>(TextTable::F_LAB)] = Table(
      {
          {"Sucheingabe:", "Find string:"},
          {"Suchen", "Find"},
          {"Abbruch", "Cancel"},
          {"Suche Atari-Files", "Find Atari files"},
          {"Suche abgebrochen", "Search cancelled"},
      },
      10);
  tables_[static_cast<int>(TextTable::F_MSG)] = Table(
      {
          {"nur * als Platzhalter verwenden", "use * as wildcard only"},
          {"einen Namen oder * eingeben", "input a name or * wildcard"},
      },
      2);
  tables_[static_cast<int>(TextTable::S_LAB)] = Table(
      {
          {"Sprache:", "Language:"},
          {"Abbruch", "Cancel"},
          {"Sprache auswählen", "Select language"},
      },
      3);
  tables_[static_cast<int>(TextTable::ERRMSG)] = Table(
      {
          {"", ""},
          {"unbekanntes Format", "unknown size"},
          {"Hilfedatei nicht gefunden", "Help file not found"},
          {"Datei beschädigt oder unvollständig", "file damaged or incomplete"},
          {"verschlüsselt", "encrypted"},
          {"Packverfahren nicht unterstützt", "compression method not supported"},
          {"Abbild zu groß", "image too large"},
          {"Programmordner nicht lesbar, Einstellungen werden nicht gespeichert",
           "Program folder not readable, settings are not saved"},
          {"PDF-Betrachter konnte nicht gestartet werden", "PDF viewer could not be started"},
          {"keine Abbilddatei, sondern eine Pipe oder ein Gerät",
           "not an image file but a pipe or a device"},
          {"nicht genug Speicher", "not enough memory"},
          {"Die Suche endete mit einem Fehler", "The search ended with an error"},
          {"die Datei ist kürzer, als ihr Kopf angibt", "the file is shorter than its header says"},
      },
      13);
  // The hit list, its Problems tab and the image contents window; the
  // entries are named in forms/hit_list_texts.h.
  tables_[static_cast<int>(TextTable::HIT_LIST)] = Table(
      {
          {"Fundliste", "Hit list"},
          {"Fundliste zeigen", "Show the hit list"},
          {"Funde", "Hits"},
          {"Probleme", "Problems"},
          {"Filter:", "Filter:"},
          {"Ordner", "Folder"},
          {"Image", "Image"},
          {"Pfad im Image", "Path in image"},
          {"Name", "Name"},
          {"Größe", "Size"},
          {"Dateisystem", "File system"},
          {"Einheit", "Unit"},
          {"Sektor", "sector"},
          {"Sektoren", "sectors"},
          {"Byte", "byte"},
          {"Bytes", "bytes"},
          {"KiB-Block", "KiB block"},
          {"KiB-Blöcke", "KiB blocks"},
          {"Image (Pfad unter dem Basisordner)", "Image (path below the base folder)"},
          {"Grund", "Reason"},
          {"nicht durchsucht: kein Dateisystem, das die Suche liest",
           "not searched: no file system the search reads"},
          {"nicht lesbar", "not readable"},
          {"teilweise gelesen", "partly read"},
          {"durchsucht", "searched"},
          {"keine Abbilddatei bekannter Art", "not an image of a known kind"},
          {"Hauptverzeichnis nicht lesbar", "root directory not readable"},
          {"ein Verzeichnis oder einer seiner Einträge ist beschädigt",
           "a directory or one of its entries is damaged"},
          {"Datei speichern ...", "Save file ..."},
          {"Inhalt des Images ...", "Image contents ..."},
          {"Ordner öffnen", "Open folder"},
          {"Pfad kopieren", "Copy path"},
          {"Als CSV exportieren ...", "Export as CSV ..."},
          {"Schließen", "Close"},
          {"%1 von %2 Funden", "%1 of %2 hits"},
          {"Die Datei ist beschädigt. Gespeichert wurden nur %1 von %2, bis zur Bruchstelle.",
           "The file is damaged. Only %1 of %2 were saved, up to the break."},
          {"Das Image ist nicht mehr da oder hat sich seit der Suche geändert.",
           "The image is gone or has changed since the search."},
          {"Inhalt von %1", "Contents of %1"},
          {"Format: %1     Dateisystem: %2", "Format: %1     File system: %2"},
          {"Art", "Kind"},
          {"Datum", "Date"},
          {"Datei", "file"},
          {"Verzeichnis", "directory"},
          {"Alle Dateien (*)", "All files (*)"},
          {"CSV-Dateien (*.csv)", "CSV files (*.csv)"},
          {"keines", "none"},
          {"Der Ordner konnte nicht geöffnet werden.", "The folder could not be opened."},
          {"in allen Spalten suchen (Strg+F)", "search in every column (Ctrl+F)"},
          {"Die Datei konnte nicht gespeichert werden.", "The file could not be saved."},
          {"fundliste", "hitlist"},
          {"Andere Kopien", "Other copies"},
          {"keine anderen Kopien im Index", "no other copies in the index"},
          {"Sammlungsindex verwenden", "Use the collection index"},
          {"Suchen mit dem Sammlungsindex: sofortige erste Antwort, schnelle Wiederholung",
           "Search with the collection index: an instant first answer, fast repeats"},
          {"Kursive Funde stammen aus dem Index und werden gerade geprüft.",
           "Hits in italics come from the index and are being checked."},
          {"aus dem Index, noch nicht geprüft", "from the index, not checked yet"},
          {"%1 in %2", "%1 in %2"},
          {"%1 enthält %2 Disk-Images; gezeigt werden die ersten %3.",
           "%1 holds %2 disk images; the first %3 are shown."},
          {"%1 von %2 Problemen", "%1 of %2 problems"},
          {"Suche nach %1 in %2, %3", "Search for %1 in %2, %3"},
          {"aus einem früheren Ordner", "from an earlier folder"},
          {"Fund", "Hit"},
          {"Liste filtern", "Filter the list"},
          {"Disk: %1 Sektoren zu %2 Bytes", "Disk: %1 sectors of %2 bytes"},
          {"einfache Dichte", "single density"},
          {"erweiterte Dichte", "enhanced density"},
          {"doppelte Dichte", "double density"},
          {"Belegt: %1 Sektoren, frei: %2 Sektoren", "Used: %1 sectors, free: %2 sectors"},
          {"Datenträgername: %1", "Volume name: %1"},
          {"Formatiert: %1", "Formatted: %1"},
          {"beschädigt: die Datei ist nur zum Teil lesbar", "damaged: the file can be read only in part"},
          {"Die Prüfung wurde abgebrochen; ungeprüfte Funde aus dem Index (kursiv): %1",
           "The check was stopped; unchecked hits from the index (in italics): %1"},
          {"davon %1 aus dem Index, noch nicht geprüft",
           "including %1 from the index, not checked yet"},
      },
      72);
  // The view of a file and "save all files"; the entries are named in
  // forms/file_view_texts.h.
  tables_[static_cast<int>(TextTable::FILE_VIEW)] = Table(
      {
          {"Ansehen", "View"},
          {"Alle Dateien speichern ...", "Save all files ..."},
          {"Ansicht von %1", "View of %1"},
          {"Ansicht:", "View:"},
          {"Text", "Text"},
          {"BASIC-Listing", "BASIC listing"},
          {"Binärdatei (Segmente)", "Binary load file (segments)"},
          {"Hex-Dump", "Hex dump"},
          {"Die Datei ist beschädigt; gezeigt werden ihre ersten %1 Bytes, bis zur Bruchstelle.",
           "The file is damaged; shown are its first %1 bytes, up to the break."},
          {"Die Ansicht endet vorzeitig: %1", "The view stops early: %1"},
          {"%1 der Dateien sind im Ordner schon vorhanden. Ersetzen?",
           "%1 of the files exist in the folder already. Replace them?"},
          {"Nicht alle Dateien wurden ganz gespeichert:", "Not every file was saved whole:"},
          {"beschädigt, bis zur Bruchstelle gespeichert", "damaged, saved up to the break"},
          {"schon vorhanden, nicht ersetzt", "exists already, not replaced"},
          {"nicht gespeichert", "not saved"},
          {"Der Ordner konnte nicht angelegt oder geöffnet werden.",
           "The folder could not be made or opened."},
          {"Schließen", "Close"},
      },
      17);
}

void Language::SPRACHEWAEHLEN() {
  if (sprache_ == "de") {
    spx_ = kGerman;
  } else if (sprache_ == "en") {
    spx_ = kEnglish;
  }
}

const std::string& Language::Text(TextTable table, int k) const {
  return Text(table, k, spx_ == kEnglish ? kEnglish : kGerman);
}

const std::string& Language::Text(TextTable table, int k, int language_index) const {
  static const std::string kEmpty;
  const auto& rows = tables_[static_cast<int>(table)];
  if (k < 1 || static_cast<std::size_t>(k) > rows.size()) return kEmpty;
  if (language_index != kGerman && language_index != kEnglish) return kEmpty;
  return rows[static_cast<std::size_t>(k) - 1][static_cast<std::size_t>(language_index) - 1];
}

}  // namespace brenvik
