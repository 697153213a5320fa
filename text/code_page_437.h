// Names in PAF's files are bytes of the DOS character set, code page 437.
// Reports written for today's readers show them as UTF-8.
#ifndef TRESKAVINE_TEXT_CODE_PAGE_437_H_
#define TRESKAVINE_TEXT_CODE_PAGE_437_H_

#include <string>
#include <string_view>

namespace treskavine {

// Bytes 32 to 126 stay as they are, bytes above 127 become the UTF-8 of their
// code page 437 character, and control characters (0 to 31 and 127) are
// shown as \xNN so that a report line never hides one.
std::string codePage437ToUtf8(std::string_view bytes);
// The same, appended to `out`.
void appendCodePage437AsUtf8(std::string& out, std::string_view bytes);

}  // namespace treskavine

#endif  // TRESKAVINE_TEXT_CODE_PAGE_437_H_
