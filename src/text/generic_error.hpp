// Seam to the calling thread's generic error function.
//
// The list reports its allocation failures as plain text through the
// generic error channel.  Until the runtime frame provides a strong
// definition (one line: xmlGenericError(xmlGenericErrorContext, "%s",
// text)), a weak one in list.cpp writes the text to standard error.
#pragma once

namespace ostrel {

void genericErrorText(const char *text);

}  // namespace ostrel
