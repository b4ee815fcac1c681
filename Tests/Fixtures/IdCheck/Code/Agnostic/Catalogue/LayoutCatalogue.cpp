// Fixture for the id check: the catalogue lists ids 7270 to 7278.
constexpr IdRange k_ids6[] = {{7270, 7278}};
