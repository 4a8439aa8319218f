// The two moments whose frames the web benchmark costs, as scripted-mode commands: idle (a
// four-player match, untouched: only the turn's frame turns) and busy (the same match after a
// six, the tokens it offers pulsing as well).
export const SETUP = {
  idle: ['tap offlineButton', 'tap FourPlayersButton', 'wait 1'],
  busy: ['tap offlineButton', 'tap FourPlayersButton', 'dice 6', 'tap diceRollButton', 'wait 1'],
};
