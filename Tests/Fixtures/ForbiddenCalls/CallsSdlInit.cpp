// Fixture: engine code that declares an SDL call by hand (the header is kept out) and calls it.
extern "C" int SDL_Init(unsigned flags);

int fixtureStartsSdl() { return SDL_Init(0x20u); }
