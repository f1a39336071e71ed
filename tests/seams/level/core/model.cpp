// The contract floor calling the operating system floor beside it: rooms
// of one height do not use each other.
int readStream();
int modelFromStream() { return readStream() + 1; }
