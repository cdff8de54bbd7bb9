// Text from outside the program (a series file's fields and name, a label,
// an argument) as a message or the text table shows it: on one line, with
// no byte a terminal would act on, and every byte of the original told.
//
// Printable ASCII stands as it is. A tab, a line feed and a carriage
// return are written \t, \n and \r; every other byte below 0x20, DEL
// (0x7f) and every byte that is no part of a well-formed UTF-8 character
// is written \xHH in lower-case hex (an escape is \x1b). Well-formed UTF-8
// beyond ASCII stands as it is, so that a label in any language reads as
// written, except the C1 controls U+0080 to U+009F, written as their two
// bytes (\xc2\x9b). A backslash stands as it is. Shown text is shown again
// unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvale {

std::string shown_text(std::string_view bytes);

// The first `most_bytes` bytes of `bytes` shown, followed by "..." when
// there are more; a character is never cut, so the cut may come up to three
// bytes sooner.
std::string shown_text(std::string_view bytes, std::size_t most_bytes);

// The columns a shown text takes on a terminal: one per character.
// Characters drawn two columns wide (as in Chinese) count one.
std::size_t shown_columns(std::string_view shown);

}  // namespace corvale
