#pragma once
#include "steady/SteadyDetector.h"

#include <QString>

namespace steadytest {

// "1→2", "2→1", or empty, as the record writes a direction: for the messages.
inline QString directionName(steady::Direction direction) {
    return direction == steady::Direction::OneToTwo   ? QStringLiteral("1\u21922")
           : direction == steady::Direction::TwoToOne ? QStringLiteral("2\u21921")
                                                      : QString();
}

} // namespace steadytest
