#pragma once

// Lets ioPath travel in queued signals and QVariant; include where a signal carries one.
#include <Foundation/ioPath.h>

#include <QMetaType>

Q_DECLARE_METATYPE(Zarvel::ioPath)
