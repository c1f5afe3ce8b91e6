// Registration of the show's scenes on the music timeline.
#pragma once

// Constructs the scenes in timeline order and hands each to orbAddEffect.
void registerTimeline();

// Throws, naming the entry, unless every picture a scene draws with is uploaded.
void requireScenePictures();
