#pragma once

class TForm1;

namespace detect {

// The passage detector: what follows from a block measure's score. Taken at the end of each
// measure, whoever ran it.
void afterBlock1Measure(TForm1& form);
void afterBlock2Measure(TForm1& form);

} // namespace detect
