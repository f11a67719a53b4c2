/*
 * Keeps render requests by ticket and pairs each with the results delivered for it. Registration
 * creates one empty slot per distinct target, deliveries fill the slots, and finishing changes the
 * request's status without touching them. Fetching hands out the slot's pointer and leaves it
 * stored, so a result can be fetched again. A separate list of recently used tickets decides what
 * a prune keeps; removing a request does not remove its ticket from that list. One mutex guards
 * both containers.
 */
#include "scenemodel/RenderRequestBroker.h"

#include <algorithm>

#include "logging/Log.h"

namespace pryden::shared {

namespace {

// Buckets of a request's result map: most requests have a handful of targets.
constexpr std::size_t initialCompositionBuckets = 8;

}  // namespace

std::uint64_t RenderRequestBroker::registerRequest(std::shared_ptr<const RenderOutputDescription> request) {
  // Activations end here without a warning, since they carry no targets.
  if (!request || request->targets.empty()) {
    return 0;
  }
  // Read before the pointer is moved into the state below; the ticket is still needed as key, for
  // the recency list and as the answer.
  const std::uint64_t ticket = request->ticket;
  if (ticket == 0) {
    // 0 is the answer for "nothing registered"; a request stored under it could never be asked for.
    LOG(WARNING) << "[RenderRequestBroker] Refused render-request without a ticket";
    return 0;
  }
  // The lookup and the insertion share one hold of the lock, so two threads registering the same
  // ticket cannot both succeed.
  std::lock_guard lock(m_lock);
  // A repeated registration leaves the stored results and the recency order as they are.
  if (m_requests.contains(ticket)) {
    return 0;
  }
  LOG(DEBUG) << "[RenderRequestBroker] Register RenderRequest: " << ticket;
  RequestState state;
  state.compositions.rehash(initialCompositionBuckets);
  // A target listed twice gets a single slot, because try_emplace ignores a key that is already
  // there. This loop has to run before request is moved away.
  for (const auto& target : request->targets) {
    state.compositions.try_emplace(target);
  }
  state.request = std::move(request);
  m_requests.emplace(ticket, std::move(state));
  touchTicket(ticket);
  return ticket;
}

bool RenderRequestBroker::hasRequest(std::uint64_t ticket) const {
  std::lock_guard lock(m_lock);
  return m_requests.contains(ticket);
}

void RenderRequestBroker::touchTicket(std::uint64_t ticket) {
  if (!m_recentTickets.empty() && m_recentTickets.back() == ticket) {
    return;
  }
  // Taking the ticket out before appending it keeps entries unique. From 1 2 3 4 5, touching 2
  // gives 1 3 4 5 2, and touching 6 after that drops 1 and gives 3 4 5 2 6.
  const auto earlier = std::find(m_recentTickets.begin(), m_recentTickets.end(), ticket);
  if (earlier != m_recentTickets.end()) {
    m_recentTickets.erase(earlier);
  }
  m_recentTickets.push_back(ticket);
  while (m_recentTickets.size() > recentTicketCount) {
    m_recentTickets.pop_front();
  }
}

void RenderRequestBroker::pruneRequests() {
  std::lock_guard lock(m_lock);
  // Up to five requests stay whatever their age. Above that, fewer than five can survive, because
  // the recency list may still hold tickets whose requests were removed.
  if (m_requests.size() <= recentTicketCount) {
    return;
  }
  std::erase_if(m_requests, [this](const auto& entry) {
    return std::find(m_recentTickets.begin(), m_recentTickets.end(), entry.first) == m_recentTickets.end();
  });
}

void RenderRequestBroker::upsertRenderComposition(std::shared_ptr<RenderComposition> composition) {
  if (!composition) {
    return;
  }
  // Copied out because the composition is moved into its slot at the end.
  const std::uint64_t ticket = composition->ticket;
  std::lock_guard lock(m_lock);
  const auto found = m_requests.find(ticket);
  if (found == m_requests.end()) {
    LOG(WARNING) << "[RenderRequestBroker] Tried to add render-composition to unknown request: " << ticket;
    return;
  }
  const auto slot = found->second.compositions.find(composition->target);
  if (slot == found->second.compositions.end()) {
    LOG(WARNING) << "[RenderRequestBroker] Tried to add render-composition that was not requested for: " << ticket;
    return;
  }
  // The request's status is not consulted, so a result arriving after finishedRequest is still
  // stored. Callers that fetched an earlier result keep their own pointer to it.
  slot->second = std::move(composition);
}

void RenderRequestBroker::finishedRequest(std::uint64_t ticket) {
  std::lock_guard lock(m_lock);
  const auto found = m_requests.find(ticket);
  if (found == m_requests.end()) {
    LOG(WARNING) << "[RenderRequestBroker] Tried to finish unknown render-request: " << ticket;
    return;
  }
  auto& state = found->second;
  const bool isComplete = std::all_of(state.compositions.begin(), state.compositions.end(),
                                      [](const auto& slot) { return slot.second != nullptr; });
  LOG_IF(WARNING, !isComplete) << "[RenderRequestBroker] Finished request: " << ticket
                               << " before all render-compositions were rendered";
  // Set even when slots are empty; asking for one of those targets alone then gives statusNone
  // instead of statusPending, which tells a poller to stop waiting.
  state.status = statusFinished;
}

std::int32_t RenderRequestBroker::getCompositionStatus(std::uint64_t ticket,
                                                       const std::vector<RenderTargetId>& targets) const {
  std::lock_guard lock(m_lock);
  const auto found = m_requests.find(ticket);
  if (found == m_requests.end()) {
    return statusNone;
  }
  const auto& state = found->second;
  if (targets.empty()) {
    return state.status;
  }
  // A single target is answered from its slot first, so it can read as statusFinished while the
  // request as a whole is still statusRegistered.
  if (targets.size() == 1) {
    const auto& target = targets.front();
    const auto slot = state.compositions.find(target);
    if (slot != state.compositions.end() && slot->second) {
      return statusFinished;
    }
    if (state.status == statusFinished) {
      LOG(WARNING) << "[RenderRequestBroker] Tried to get unfinished render-composition for target-type: " << target
                   << " id: " << target.id << " but render-job: " << ticket << " is already completed";
      return statusNone;
    }
    return statusPending;
  }
  // Delivery is not looked at here: with every asked slot filled, the answer stays
  // statusRegistered until finishedRequest runs.
  const bool allRequested = std::all_of(targets.begin(), targets.end(), [&state](const RenderTargetId& target) {
    return state.compositions.contains(target);
  });
  return allRequested ? state.status : statusNone;
}

std::shared_ptr<RenderComposition> RenderRequestBroker::getRenderComposition(std::uint64_t ticket,
                                                                             const RenderTargetId& target) {
  std::lock_guard lock(m_lock);
  const auto found = m_requests.find(ticket);
  if (found == m_requests.end()) {
    LOG(WARNING) << "[RenderRequestBroker] Unknown sceneHash for render-composition: " << ticket;
    return nullptr;
  }
  // Done before the slot lookup, so asking for a result that is not there yet also protects the
  // request from the next prune.
  touchTicket(ticket);
  const auto slot = found->second.compositions.find(target);
  if (slot == found->second.compositions.end()) {
    LOG(WARNING) << "[RenderRequestBroker] Tried to get render-composition that was not requested for: " << ticket;
    return nullptr;
  }
  LOG(DEBUG) << "[RenderRequestBroker] Fetch Result for hash: " << ticket << " target-type: " << target
             << " target-id: " << target.id;
  return slot->second;
}

bool RenderRequestBroker::failRequest(std::uint64_t ticket, const std::string& reason) {
  std::lock_guard lock(m_lock);
  const auto found = m_requests.find(ticket);
  // A late failure must not discard results that are ready, so finished requests are left alone.
  // Erasing the others frees the ticket for a new registration.
  if (found == m_requests.end() || found->second.status == statusFinished) {
    return false;
  }
  LOG(WARNING) << "[RenderRequestBroker] Render-request " << ticket << " failed: " << reason;
  m_requests.erase(found);
  return true;
}

void RenderRequestBroker::removeSceneRequests(const quillo::data::Uuid& sceneId) {
  std::lock_guard lock(m_lock);
  // The request pointer needs no null check, since registerRequest stores no entry without one.
  std::erase_if(m_requests, [&sceneId](const auto& entry) { return entry.second.request->sceneId == sceneId; });
}

void RenderRequestBroker::clearTicketRequests() {
  std::lock_guard lock(m_lock);
  LOG(DEBUG) << "[RenderRequestBroker] Clearing Render Results #" << m_requests.size();
  m_requests.clear();
}

void RenderRequestBroker::clearUnfinishedRequests() {
  std::lock_guard lock(m_lock);
  // Stored requests are either statusRegistered or statusFinished; statusPending exists only as an
  // answer of getCompositionStatus.
  std::erase_if(m_requests, [](const auto& entry) { return entry.second.status != statusFinished; });
}

}  // namespace pryden::shared
