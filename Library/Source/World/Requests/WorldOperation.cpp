/*
 * Takes a finished request's status before popping it, since popping may destroy it.
 */
#include "World/Requests/WorldOperation.h"

WorldOperation::~WorldOperation() { untrack(); }

void WorldOperation::onRequestDone(WorldRequest& request) {
    m_status = request.m_status;
    if (!m_requests.empty()) m_requests.pop_front();
}
