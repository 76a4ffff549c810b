/*
 * Holds the record's options at their defaults until something sets them.
 */
#include "record/RecordOptions.h"

namespace record {

int32_t matchMinutes = DefaultMatchMinutes;
int32_t blockDistanceM = 0;

} // namespace record
