// The findings recorder.
#include "engine/scan/ScanEngine.h"

void ScanEngine::AddItem2InfectedList(long, long, long, Threats&, long& iThreat, std::int16_t& iItem,
                                      const std::string&) {
    iThreat = 0;
    iItem = 0;
}
