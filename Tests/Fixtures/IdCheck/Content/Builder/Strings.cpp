// Fixture for the id check.
const char* k_name = "7273";
