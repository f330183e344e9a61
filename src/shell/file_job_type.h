#pragma once
// The background file job (core/file_job.h) as a QML type, so that views
// can bind to a control's `job.running` and `job.waiting`.

#include "core/file_job.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

struct FileJobType {
    Q_GADGET
    QML_FOREIGN(FileJob)
    QML_NAMED_ELEMENT(FileJob)
    QML_UNCREATABLE("Made by the control it belongs to")
};
