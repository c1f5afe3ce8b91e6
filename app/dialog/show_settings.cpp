// The process-wide settings record.
#include "app/dialog/show_settings.h"

ShowSettingsValues ShowSettings::values;

ShowSettings::ShowSettings() { values = ShowSettingsValues(); }
