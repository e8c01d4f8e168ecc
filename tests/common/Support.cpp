// Holds the test programs' precompiled headers; the helpers themselves are header-only.
