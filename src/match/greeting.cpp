/*
 * Looks up the signed-in user and, given a name label, starts the greeting.
 */
#include "game_manager.h"

namespace match {

void GameManager::GreetPlayer() {
    if (onlineClient) User = onlineClient->currentUser();
    if (User && nameText) greeting_.Start(scene(), *onlineClient, User->id, *nameText);
}

}  // namespace match
