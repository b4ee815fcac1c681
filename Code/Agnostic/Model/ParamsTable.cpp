/*
 * Caches the script's "test" value in m_test for later test() calls.
 */
#include "Agnostic/Model/ParamsTable.h"

void ParamsTable::read() { m_test = m_script.getInt(k_test); }
