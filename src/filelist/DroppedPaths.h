// What a drop onto the document list offers: the local files and folders of a file-URL list.
#pragma once

#include <QStringList>

class QMimeData;

namespace lexomira {

// The local paths of the dropped URLs, in the order the drag source gives them. Empty (the drop is
// refused) when the data holds no URLs, or when any URL is not a local file: text, a web address or a
// remote share adds nothing. A path whose bytes are not valid UTF-8 cannot be held as text without
// naming another file: it goes to `refused` instead, as "<path>: <reason>" with its odd bytes as \xNN.
QStringList droppedLocalPaths(const QMimeData* data, QStringList* refused = nullptr);

} // namespace lexomira
