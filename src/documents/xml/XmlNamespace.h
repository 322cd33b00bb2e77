// The namespace the prefix "xml" is bound to in every XML document (xml:space, xml:lang). One
// object: the fast scanner tells it by its address.
#pragma once

#include <string_view>

namespace lexomira::documents {

inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

} // namespace lexomira::documents
