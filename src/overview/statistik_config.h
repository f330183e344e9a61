#pragma once
// The statistics' reader of config.ini: it never writes or creates the file.

#include "core/app_config.h"

namespace statistik_config {

using Config = app_config::ServiceValues;

// The four values, or four none values and the log line of
// app_config::read_service_values().
inline Config read_config() { return app_config::read_service_values(); }

}  // namespace statistik_config
