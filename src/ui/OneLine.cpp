/*
 * Turns a text into one line in a single pass that replaces line breaks, drops unmatched closing
 * isolates and notes whether anything can affect direction. That note decides at the end whether
 * the result is wrapped in an isolate.
 */
#include "ui/OneLine.h"

namespace zarnu {

namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopIsolate = 0x2069;

bool BreaksLine(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

bool OpensIsolate(char16_t c) {
    return c == 0x2066 || c == 0x2067 || c == kFirstStrongIsolate;
}

// Letters or controls that can change the order of the text around them.
bool MovesDirection(QChar c) {
    switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

} // namespace

QString OneLineText(const QString& text) {
    QString line;
    line.reserve(text.size() + 2);
    bool isolate = false;
    int open = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Checked before anything is dropped, so even a text whose only control is a stray closing
        // isolate gets wrapped.
        isolate = isolate || MovesDirection(c);
        if (BreaksLine(u)) {
            // Each break character gives its own space: "a\r\nb" becomes "a", two spaces, "b".
            line += QLatin1Char(' ');
        } else if (u == kPopIsolate && open == 0) {
            continue;
        } else {
            // Never falls below zero, since a closing isolate with none open was skipped above.
            open += OpensIsolate(u) ? 1 : u == kPopIsolate ? -1 : 0;
            line += c;
        }
    }
    if (!isolate)
        return line;
    return QChar(kFirstStrongIsolate) + line + QChar(kPopIsolate);
}

} // namespace zarnu
