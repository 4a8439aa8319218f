/*
 * Turns a video's outcome into a lower-case word, using "failed" for values outside the
 * enumeration.
 */
#include "ad_service.h"

namespace ads {

const char* ResultName(ShowResult result) {
    switch (result) {
        case ShowResult::Failed: return "failed";
        case ShowResult::Skipped: return "skipped";
        case ShowResult::Finished: return "finished";
    }
    return "failed";
}

}  // namespace ads
