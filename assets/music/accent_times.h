// The hand-placed accents of the song, in ms of music position. The song is
// composed around them (tools/songgen hits each on its exact tick), the tube
// bundle and the curtain flash on them, and the song's tests check that they
// are the strongest onsets: one list, so the four cannot drift apart.
// Plain constants only; included by the generator, the show and the tests.
#pragma once

namespace accent_times {

// The tube bundle's accents between 96 and 128 s: start and end of each
// envelope. The first is already sounding when the scene starts.
inline constexpr int kTubeBundle[18][2] = {
    {95832, 97762},   {97794, 98900},   {99000, 99650},   {99811, 101161},  {101766, 103516},
    {103791, 105601}, {105792, 106700}, {107081, 107781}, {107832, 109882}, {111887, 113537},
    {113796, 114546}, {114689, 115639}, {115689, 117839}, {117983, 119583}, {119672, 121622},
    {121789, 122739}, {122840, 123650}, {123794, 124944},
};

// The curtain's hits, in the order they were placed by hand. Two pairs are out
// of time order (199807/199611 and 215793/215587) and each still moves the
// curtain's cursor once; the starts from 207824 on are past the scene's end.
inline constexpr int kCurtainHits[27] = {
    191915, 193893, 194838, 195326, 195629, 197840, 199388, 199807, 199611,
    201845, 202894, 203336, 203639, 207824, 209848, 210942, 211361, 211687,
    213805, 215421, 215793, 215587, 217793, 218817, 219348, 219534, 219697,
};

}  // namespace accent_times
