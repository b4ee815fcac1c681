#include "Agnostic/GameModule.h"

GameModule::GameModule() = default;

GameModule::~GameModule() = default;
