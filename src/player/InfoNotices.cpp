#include "player/InfoNotices.h"

#include "sound/Sound.h"

namespace zarnu {

namespace {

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
             "Ein Klick hier öffnet die Seite."},
            true};
}

InfoPanel UnusableSettingsPanel(const std::string& problem) {
    return {"Einstellungen nicht geladen",
            {problem + ".", "Es gelten die Voreinstellungen; alle Titel bleiben mit ihren Stimmen.",
             "Die Datei bleibt unverändert, bis die Einstellungen mit OK bestätigt werden.",
             "Ein Klick hier öffnet die Einstellungen."},
            true};
}

InfoPanel MissingFoldersPanel(const std::vector<std::string>& folders) {
    InfoPanel panel{"Ordner nicht gefunden", {}, true};
    for (const std::string& folder : folders)
        panel.lines.push_back("Nicht gefunden: " + folder + " – die Titel bleiben erhalten");
    return panel;
}

InfoPanel UnplayablePanel(const std::string& fileName, int soundError) {
    return {"Datei-Informationen",
            {"Datei kann nicht abgespielt werden", UnplayableReason(soundError), "", fileName},
            true};
}

} // namespace zarnu
