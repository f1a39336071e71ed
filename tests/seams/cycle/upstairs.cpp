// The other half: the higher room calls back down.
int ground();
int upstairs() { return ground() - 1; }
