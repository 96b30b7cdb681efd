#pragma once
// The client's name for the id shared with the server: the same word, the same
// hash, and the client's own table of instance counters.
#include "shared/entity/predictableid.h"

using PredictableId_t = CPredictableId;

inline void ResetPredictableIdCounters() { CPredictableId::ResetInstanceCounters(); }
