/*
 * Builds the German texts for everything the information panel shows apart from a title's own
 * information: notices about settings, folders, library, Snapcast and unplayable titles. Each
 * panel function is a pure mapping from its arguments to a caption and lines. It keeps no state
 * and shows nothing itself, so the caller decides when a panel appears. Two helpers turn error
 * numbers into words, one for sound errors and one for errno values from reading folders, and
 * PanelText flattens a panel for plain text output.
 */
#include "player/InfoNotices.h"

#include "sound/Sound.h"
#include "util/ErrorText.h"

#include <cerrno>

namespace zarnu {

namespace {

// A dying disk can make every folder below it unreadable: the panel names
// the first ones and counts the rest.
constexpr std::size_t kMaxUnreadableLines = 10;

// Gives a full sentence, since it stands on a line of its own in the panel. The default also
// serves kSoundErrorNone, which JukeboxPlayer::FailTitle passes for a stream that opened but has
// no length.
std::string UnplayableReason(int soundError) {
    switch (soundError) {
    case kSoundErrorFileNotFound:
        return "Die Datei wurde nicht gefunden.";
    case kSoundErrorNoAccess:
        return "Keine Berechtigung, die Datei zu lesen.";
    case kSoundErrorNotAFile:
        return "Das ist keine gewöhnliche Datei.";
    case kSoundErrorRead:
        return "Die Datei kann nicht gelesen werden.";
    case kSoundErrorFormat:
        return "Kein lesbares Audioformat.";
    default:
        return "Die Datei enthält nichts zum Abspielen.";
    }
}

} // namespace

InfoPanel WelcomePanel() {
    return {"Willkommen!",
            {"Noch ist keine Musik da.",
             "Ordner hinzufügen: Menü → Einstellungen → Playlist-Ordner, oder Strg+P.",
             "Ein Klick hier öffnet die Seite."}};
}

// The full stop is added here, so problem must come without one; the two library panels below
// expect the same.
InfoPanel UnusableSettingsPanel(const std::string& problem) {
    return {"Einstellungen nicht geladen",
            {problem + ".", "Es gelten die Voreinstellungen; alle Titel bleiben mit ihren Stimmen.",
             "Die Datei bleibt unverändert, bis die Einstellungen mit OK bestätigt werden.",
             "Ein Klick hier öffnet die Einstellungen."}};
}

// Returns a fragment without a full stop, because MissingFoldersPanel puts it in brackets after
// the path. Codes that mean the same to the user share one wording, and those not listed fall
// through to ErrorText.
std::string FolderErrorReason(int error) {
    switch (error) {
    case EIO:
        return "Ein-/Ausgabefehler";
    case ENOTCONN:
    case ECONNABORTED:
    case ECONNRESET:
        return "Verbindung unterbrochen";
    case ESTALE:
        return "Netzwerkfreigabe nicht mehr gültig";
    case ETIMEDOUT:
        return "Zeitüberschreitung";
    case EACCES:
    case EPERM:
        return "keine Berechtigung";
    case ENODEV:
    case ENXIO:
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return "Gerät nicht erreichbar";
    case ELOOP:
        return "zu viele Verweise";
    case EMFILE:
    case ENFILE:
        return "zu viele offene Dateien";
    case ENOMEM:
        return "zu wenig Speicher";
    default:
        return ErrorText(error);
    }
}

InfoPanel MissingFoldersPanel(const std::vector<std::string>& folders,
                              const std::vector<UnreadableFolder>& unreadable) {
    // One missing folder and nothing unreadable gives "nicht gefunden", only unreadable ones give
    // "nicht lesbar", and a mix gets the wording that fits both. With two empty lists the first
    // caption would stand over no lines, so JukeboxPlayer checks for an entry before it calls.
    const char* caption = unreadable.empty() ? "Ordner nicht gefunden"
                          : folders.empty()  ? "Ordner nicht lesbar"
                                             : "Ordner nicht erreichbar";
    InfoPanel panel{caption, {}};
    // Missing include folders are listed without a limit; the cap applies to the unreadable ones
    // alone.
    for (const std::string& folder : folders)
        panel.lines.push_back("Nicht gefunden: " + folder + " – die Titel bleiben erhalten");
    for (std::size_t i = 0; i < unreadable.size() && i < kMaxUnreadableLines; ++i)
        panel.lines.push_back("Nicht lesbar: " + unreadable[i].path + " (" +
                              FolderErrorReason(unreadable[i].error) +
                              ") – die Titel bleiben erhalten");
    // With 13 unreadable folders the loop writes 10 lines and this adds "3 weitere". Exactly 10
    // get no such line, hence the strict comparison.
    if (unreadable.size() > kMaxUnreadableLines)
        panel.lines.push_back("… und " + std::to_string(unreadable.size() - kMaxUnreadableLines) +
                              " weitere nicht lesbare Ordner");
    return panel;
}

InfoPanel UnreadableLibraryPanel(const std::string& problem) {
    return {"Bibliothek nicht geladen",
            {problem + ".",
             "Die Datei wird nicht überschrieben: die Stimmen dieser Sitzung werden nicht "
             "gespeichert.",
             "Erst wenn sie lesbar ist, lädt ein Neustart ihre Titel und Stimmen."}};
}

InfoPanel UnlockedLibraryPanel(const std::string& problem) {
    return {"Bibliothek nicht gesperrt",
            {problem + ".",
             "Ein zweites Zarnu in diesem Ordner könnte die Stimmen überschreiben: gespeichert "
             "wird erst, wenn die Sperre gelingt (bei jedem Speichern neu versucht)."}};
}

InfoPanel RestoredLibraryPanel(const std::string& fileName, const std::string& copy) {
    return {"Bibliothek wiederhergestellt",
            {fileName + " war unvollständig: ein Speichern wurde unterbrochen.",
             "Geladen wurde die Kopie " + copy + "."}};
}

InfoPanel SnapcastAwayPanel(const std::string& server, bool local) {
    return {"Snapcast-Server nicht erreichbar",
            {"Der Snapcast-Server " + server + " nimmt den Klang nicht an.",
             local ? "Zarnu spielt über die lokale Ausgabe weiter und schickt den Klang wieder "
                     "an den Server, sobald er zurück ist."
                   : "Zarnu spielt weiter, nach 2 Sekunden über die lokale Ausgabe."}};
}

std::string SnapcastAwayStatus(bool local) {
    // Short enough for the status line; the panel names the server.
    return local ? "Snapcast fehlt, spielt lokal" : "Snapcast nicht erreichbar";
}

// Leaves the caption out. The space goes in front of a line once there is text, so {"a", "b"}
// becomes "a b" with none at either end, and a panel without lines gives an empty string.
std::string PanelText(const InfoPanel& panel) {
    std::string text;
    for (const std::string& line : panel.lines)
        text += (text.empty() ? "" : " ") + line;
    return text;
}

InfoPanel UnplayablePanel(const std::string& fileName, int soundError,
                          const std::string& soundReason) {
    InfoPanel panel{"Datei-Informationen",
                    {"Datei kann nicht abgespielt werden", UnplayableReason(soundError)}};
    // The library's own words, untranslated: what a search or a bug report needs.
    if (!soundReason.empty())
        panel.lines.push_back("Datei kann nicht geöffnet werden: " + soundReason);
    // The empty line sets the file name apart from the reasons, of which there are two or three
    // depending on soundReason.
    panel.lines.push_back("");
    panel.lines.push_back(fileName);
    return panel;
}

} // namespace zarnu
