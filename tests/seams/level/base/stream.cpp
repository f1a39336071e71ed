// The floor beside the contract, which needs nothing of it.
int readStream() { return 4; }
