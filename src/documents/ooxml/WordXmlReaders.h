// The readers of Word documents stored as one XML file: Word 2003 XML and flat OPC (Word XML
// package). Which markup a file holds is decided by the format detection.
#pragma once

#include "documents/DocumentReader.h"

namespace lexomira::documents {

class ByteSource;

// Word 2003 XML: one w:wordDocument element with the body in w:body.
DocumentText readWord2003Xml(const ByteSource& source);

// A flat OPC file (Word's "XML document"): the package's parts inline in a pkg:package element.
DocumentText readFlatOpc(const ByteSource& source);

} // namespace lexomira::documents
