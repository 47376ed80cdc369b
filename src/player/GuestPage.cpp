/*
 * Puts together one HTML page from embedded resources, with its style and script inline, and a
 * content security policy that admits them by hash. The first Get builds it; later calls share the
 * same object.
 */
#include "player/GuestPage.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>

// The resources live in this static library: register them before first use.
static void RegisterGuestPage() {
    // The macro declares a function, so it cannot be used inside a namespace.
    Q_INIT_RESOURCE(GuestPage);
}

namespace zarnu {

namespace {

std::string Resource(const char* name) {
    QFile file(QString(":/guest/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

std::string Hash(const std::string& text) {
    // fromRawData does not copy, which is fine while text outlives the call.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())),
        QCryptographicHash::Sha256);
    return "'sha256-" + digest.toBase64().toStdString() + "'";
}

void Replace(std::string& text, const std::string& marker, const std::string& by) {
    const auto at = text.find(marker);
    if (at != std::string::npos)
        text.replace(at, marker.size(), by);
}

GuestPage Build() {
    RegisterGuestPage();
    GuestPage page;
    page.html = Resource("page.html");
    const std::string style = Resource("page.css");
    const std::string script = Resource("page.js");
    Replace(page.html, "@STYLE@", style);
    Replace(page.html, "@SCRIPT@", script);
    // Browsers hash the exact text inside each element, so the strings hashed here must be the
    // ones inserted above, byte for byte.
    page.policy = "default-src 'none'; script-src " + Hash(script) + "; style-src " +
                  Hash(style) + "; connect-src 'self'; base-uri 'none'; " +
                  "form-action 'none'; frame-ancestors 'none'";
    return page;
}

} // namespace

const GuestPage& GuestPage::Get() {
    static const GuestPage page = Build();
    return page;
}

} // namespace zarnu
