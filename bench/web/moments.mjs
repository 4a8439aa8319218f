// The two moments whose frames the web benchmark costs, as scripted-mode commands: idle (the
// main menu, nothing moves) and busy (a four-player match with the tokens a six offers
// pulsing and the turn's frame spinning).
export const SETUP = {
  idle: ['tap offlineButton', 'wait 1'],
  busy: ['tap offlineButton', 'tap FourPlayersButton', 'dice 6', 'tap diceRollButton', 'wait 1'],
};
