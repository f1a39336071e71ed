// Half of a link cycle: the ground floor calls up into a higher room.
int upstairs();
int ground() { return upstairs() + 1; }
