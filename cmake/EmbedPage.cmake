cmake_minimum_required(VERSION 3.25)
# Builds one HTML document from its page, style and script sources and writes
# it as C++ source, with the SHA-256 of the style and the script for the
# page's Content-Security-Policy.
# Variables: HTML, STYLE, SCRIPT, OUTPUT, NAMESPACE.
file(READ "${HTML}" html)
file(READ "${STYLE}" style)
file(READ "${SCRIPT}" script)
string(SHA256 style_hash "${style}")
string(SHA256 script_hash "${script}")
string(REPLACE "@STYLE@" "${style}" html "${html}")
string(REPLACE "@SCRIPT@" "${script}" html "${html}")
file(WRITE "${OUTPUT}.tmp" "// Generated at build time from the page's sources; do not edit.
namespace ${NAMESPACE} {
extern const char kHtml[];
extern const char kStyleSha256[];
extern const char kScriptSha256[];
const char kHtml[] = R\"zarnupage(${html})zarnupage\";
const char kStyleSha256[] = \"${style_hash}\";
const char kScriptSha256[] = \"${script_hash}\";
} // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
