// UTF-8, for text shown or written for today's terminals and readers.
#ifndef TRESKAVINE_TEXT_UTF8_H_
#define TRESKAVINE_TEXT_UTF8_H_

#include <string>

namespace treskavine {

// Appends the UTF-8 bytes of the code point `c` (at most 0x10FFFF).
void appendUtf8(std::string& out, char32_t c);

}  // namespace treskavine

#endif  // TRESKAVINE_TEXT_UTF8_H_
