// The library record of a saved snapshot picture, with its small thumbnail file.
#pragma once

#include "media/records/ConvertedInfo.h"

#include <QString>

// Describes the picture at path and saves its 60x45 thumbnail into the temporary data folder
// unless a thumbnail of that name is there already. A picture that does not load still gives a
// record (size 0x0, no thumbnail file, thumbnail path set).
ConvertedInfo makeSnapshotInfo(const QString &path);
