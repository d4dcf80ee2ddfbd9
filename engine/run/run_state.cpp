// The state of one run.
#include "run_state.h"

void RequestStop(RunState& state) {
    state.stopFlag = kStopRequested;
}

// Only the exact value kStopRequested counts as a stop for StopRequested, and nothing here clears
// it, so the request holds for the rest of this state's run.
void ResetRunState(RunState& state) {
    state.filesMatched = 0;
    state.placesReplaced = 0;
    state.filesReplaced = 0;
    state.filesRenamed = 0;
    state.foldersRenamed = 0;
    state.filesConverted = 0;
    state.pairPlaces.clear();
    // The counts, progress and history fields go back to zero; stopFlag, underway and currentFile
    // are not touched.
    state.rulesLeft = RulesLeft();
    state.filesSeen = 0;
    state.undoRecordBegun = false;
    state.historyNumber = 0;
}

std::int64_t PlacesOfPair(const RunState& state, std::size_t pair) {
    // A pair index past pairPlaces gives 0 instead of reading out of range: index 3 with two
    // counts gives 0.
    return pair < state.pairPlaces.size() ? state.pairPlaces[pair] : 0;
}

void ReleaseRunState(RunState& state) {
    state.currentFile.clear();
    // shrink_to_fit after clear gives back the path's capacity, which clear alone keeps.
    state.currentFile.shrink_to_fit();
}

Bytes ReplaceAllBytes(std::string_view content, std::string_view find, std::string_view replacement,
                      RunState& state) {
    Bytes result;
    std::int64_t places = 0;
    // When ReplaceAllBytesInto reports false, the content is copied back as it is and no count
    // changes.
    if (!ReplaceAllBytesInto(content, find, replacement, result, places)) {
        result.assign(content);
        return result;
    }
    state.filesMatched += 1;
    state.placesReplaced += places;
    return result;
}

Bytes ReplaceAllBytes(Bytes&& content, std::string_view find, std::string_view replacement,
                      RunState& state) {
    Bytes result;
    std::int64_t places = 0;
    if (!ReplaceAllBytesInto(content, find, replacement, result, places)) {
        // Here the content is moved out instead, so an unmatched file is never copied.
        return std::move(content);
    }
    state.filesMatched += 1;
    state.placesReplaced += places;
    return result;
}
